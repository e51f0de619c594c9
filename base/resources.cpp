/*
 * Defines the shared resources; a reset nulls pointers, releasing no buffer.
 */
#include "base/resources.hpp"

RunResources resources;

void resourcesReset() { resources = {}; }
