// The interface classes behind the interface types of the catalogue's works.
#pragma once

#include <memory>

#include "engine/Run_Interface.h"

// The interface object for a work's interface type; nothing for a type that
// has no interface (the caller treats 18 and unknown types itself).
std::unique_ptr<CRun_Interface> CreateRunInterface(int iRun_Interface);
