#pragma once
namespace qv {
class Registry;
// Registers every engine component type, area by area (each area has one registration function).
void registerPlatformTypes(Registry& r);
}  // namespace qv
