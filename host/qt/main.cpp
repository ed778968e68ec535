/*
 * Program entry: passes argc and argv to runHost and returns its exit code.
 */
#include "host_entry.h"

int main(int argc, char** argv) {
    return orvek::host::runHost(argc, argv);
}
