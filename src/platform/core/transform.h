#pragma once
// Position, rotation and scale of one object, local to its parent.
// The world matrix, its inverse, the world position, rotation and scale are worked out from the
// parent chain when first asked for and kept until this transform or an ancestor changes or is
// reparented; they are computed exactly as a fresh walk up the chain would (same products, same
// order).
// Coordinates: left-handed, y up, z forward, x right, metres; angles in degrees at the API.
// Euler angles are (pitch x, yaw y, roll z), composed yaw * pitch * roll; a positive yaw turns
// +z towards +x, so heading h faces (sin h, 0, cos h).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace qv {

class GameObject;

glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);  // each angle in [0, 360)

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    // Local pose.
    glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p);
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& q);
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const glm::vec3& e) { setLocalRotation(quatFromEuler(e)); }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s);

    // World pose.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& e) { setRotation(quatFromEuler(e)); }
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const {
        return glm::inverse(rotation()) * d;
    }

    // Turns so that forward points at target, with up as close to worldUp as it can be.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    // Rotates about the object's own axes by Euler degrees.
    void rotate(const glm::vec3& eulerDegrees);
    void translate(const glm::vec3& delta) { setPosition(position() + delta); }

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays is true.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    Transform* find(std::string_view childName) const;

    // Bumped on every change of this transform or of an ancestor; physics and rendering use it
    // to notice poses written by game code.
    unsigned version() const;

    // For code that keeps copies of world poses that never move in practice (a driver's
    // waypoints): once watched, a transform raises Engine::watchedMoves() when it or an ancestor
    // changes or is reparented, or its object is removed. A run of changes between two reads of
    // its world position may be reported once, so a watcher re-reads the positions it keeps
    // after each rise. Watching cannot be undone; a spare report only costs a re-read.
    void watchMoves() { watched_ = true; }
    bool watched() const { return watched_; }

private:
    void touch() {
        ++ownVersion_;
        forgetWorld();
    }
    // Drops the kept world values here and below. Stops at a transform that keeps none: nothing
    // below it can keep any, since each value is worked out from its parent's.
    void forgetWorld();
    enum : std::uint8_t {
        kWorldMatrix = 1,
        kWorldInverse = 2,
        kWorldPosition = 4,
        kWorldRotation = 8,
        kWorldScale = 16
    };

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    unsigned ownVersion_ = 0;
    mutable std::uint8_t kept_ = 0;  // which of the values below are up to date
    bool watched_ = false;
    mutable glm::mat4 world_{1.0f}, worldInverse_{1.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1, 0, 0, 0};
    mutable glm::vec3 worldScale_{1.0f};
};

}  // namespace qv
