/*
 * Defines the engine's Qt logging category, orvek.engine, used by qCWarning.
 */
#include "engine_log.h"

Q_LOGGING_CATEGORY(lcEngine, "orvek.engine")
