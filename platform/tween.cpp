#include "platform/tween.hpp"
