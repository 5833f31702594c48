#include "platform/physics.hpp"
