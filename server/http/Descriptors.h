// The process's limit on open file descriptors: every connection holds one, so the server
// raises the limit as far as it may and keeps a part of it for everything else.
#pragma once

#include <cstddef>

namespace gira::server {

// Raises the soft limit to the hard one; returns the soft limit now in force.
size_t raiseDescriptorLimit();
size_t descriptorLimit();
// How many client connections fit under `limit` while the store, the log and new arrivals
// (each refused one needs a descriptor for a moment) keep room.
size_t connectionsWithin(size_t limit);

}  // namespace gira::server
