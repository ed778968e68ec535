/*
 * Defines the logging category lcHost, named "orvek.host", for the host's warnings.
 */
#include "host_log.h"

Q_LOGGING_CATEGORY(lcHost, "orvek.host")
