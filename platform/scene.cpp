#include "platform/scene.hpp"
