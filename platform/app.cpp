#include "platform/app.hpp"
