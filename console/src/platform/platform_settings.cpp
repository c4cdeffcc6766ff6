#include "platform_settings.h"
