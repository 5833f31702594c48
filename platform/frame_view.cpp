#include "platform/frame_view.hpp"
