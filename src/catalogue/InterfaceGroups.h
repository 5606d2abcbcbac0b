// What each work interface needs of a work's definition: the request
// groups it builds its message from. The verification refuses a work that
// lacks one, so the interfaces never meet such a work at run time.
#pragma once

#include <span>
#include <vector>

#include "catalogue/RunSpec.h"

// The request groups the interface of this type builds its message from
// (none for a type without an interface).
std::span<const int> RequestGroupsOf(enumRunInterface iRun_Interface);

// The groups of RequestGroupsOf the work's request lacks, in that order.
std::vector<int> MissingRequestGroups(const RunSpec& runSpec);
