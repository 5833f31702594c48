#include "platform/widgets.hpp"
