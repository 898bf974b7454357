#pragma once
namespace qv {
class Registry;
// Registers the course builder, the car body and the texture scroller.
void registerCourseTypes(Registry& r);
}  // namespace qv
