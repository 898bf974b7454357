// CourseProgress — scene type "CourseProgress".
// How far a car has come along its course: the distance along the centre line of the point
// nearest the car, searched near where it was last, so a course that passes close by itself
// never makes a car jump ahead. The course builder puts one on every car it places.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class CourseBuilder;

class CourseProgress : public Behaviour {
public:
    void setCourse(const CourseBuilder* c) { course_ = c; }
    // Metres along the centre line, and that share of the way to the finish (0..1).
    float distance() const { return distance_; }
    float fraction() const;
    // Metres from the centre line, horizontally.
    float offset() const { return offset_; }
    // 1 for the car furthest along among `cars`, and so on.
    static int place(const CourseProgress& car, const std::vector<const CourseProgress*>& cars);

    void fixedUpdate() override;
    // {"progress": {"distance", "fraction", "offset"}}
    std::string dumpState() const override;
    static void describe(ClassInfo<CourseProgress>& c);

private:
    const CourseBuilder* course_ = nullptr;
    int sample_ = -1;
    float distance_ = 0, offset_ = 0;
};

}  // namespace qv
