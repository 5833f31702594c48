#include "platform/render.hpp"
