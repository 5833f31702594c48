#include "platform/audio.hpp"
