#include "platform/save_store.hpp"
