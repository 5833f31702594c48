#include "platform/object.hpp"
