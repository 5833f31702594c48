#include "platform/fader.hpp"
