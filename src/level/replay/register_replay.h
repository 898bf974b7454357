#pragma once
namespace qv {
class Registry;
// The replay folder's component types (the ghost).
void registerReplayTypes(Registry& r);
}  // namespace qv
