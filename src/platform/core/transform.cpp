/*
 * Keeps a tree of poses in which the local position, rotation and scale are the source and the
 * world values are derived. Setters write the local pose and call touch(), which raises the
 * version and drops the kept world values of the subtree. Getters refill a missing value through
 * the parent's getter, so a kept value implies that the parent keeps one too, which lets
 * forgetWorld() stop early. World setters convert into the parent's frame first.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace qv {

glm::quat quatFromEuler(const glm::vec3& e) {
    const glm::quat yaw = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0));
    const glm::quat pitch = glm::angleAxis(glm::radians(e.x), glm::vec3(1, 0, 0));
    const glm::quat roll = glm::angleAxis(glm::radians(e.z), glm::vec3(0, 0, 1));
    return yaw * pitch * roll;
}

namespace {
float wrap360(double deg) {
    // fmod keeps the sign, so -90 becomes 270 and 725 becomes 5; a value just short of 360 counts
    // as 0.
    double d = std::fmod(deg, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 359.9995) d = 0.0;
    return static_cast<float>(d + 0.0);  // + 0.0 turns -0 into 0
}
}  // namespace

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    // Inverse of yaw * pitch * roll: R = Ry(y) Rx(x) Rz(z), so
    //   R02 = sy cx, R22 = cy cx, R12 = -sx, R10 = cx sz, R11 = cx cz.
    // Worked in double: near a pitch of +-90 degrees float loses the roll.
    const glm::dmat3 m = glm::mat3_cast(glm::dquat(glm::normalize(qIn)));  // m[col][row]
    const double r02 = m[2][0], r22 = m[2][2], r12 = m[2][1], r10 = m[0][1], r11 = m[1][1];
    const double cx = std::sqrt(r10 * r10 + r11 * r11);
    // cx is never negative, so pitch stays within +-90 degrees: Euler (100, 0, 0) comes back as
    // (80, 180, 180), the same rotation.
    const double x = std::atan2(-r12, cx);
    double y, z;
    if (cx > 1e-6) {
        y = std::atan2(r02, r22);
        z = std::atan2(r10, r11);
    } else {
        // Pitch straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        // With z = 0: R00 = cy, R20 = -sy.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    touch();
}
void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    touch();
}

void Transform::forgetWorld() {
    if (kept_ == 0) return;
    kept_ = 0;
    if (watched_) owner_->engine().noteWatchedMove();
    for (Transform* c : children_) c->forgetWorld();
}

glm::mat4 Transform::localToWorld() const {
    if (!(kept_ & kWorldMatrix)) {
        glm::mat4 m(1.0f);
        m = glm::translate(m, localPosition_) * glm::mat4_cast(localRotation_);
        m = glm::scale(m, localScale_);
        world_ = parent_ ? parent_->localToWorld() * m : m;
        kept_ |= kWorldMatrix;
    }
    return world_;
}

glm::mat4 Transform::worldToLocal() const {
    if (!(kept_ & kWorldInverse)) {
        // The inverse exists only while no scale in the chain has a zero axis.
        worldInverse_ = glm::inverse(localToWorld());
        kept_ |= kWorldInverse;
    }
    return worldInverse_;
}

glm::vec3 Transform::position() const {
    if (!(kept_ & kWorldPosition)) {
        worldPosition_ = parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
        kept_ |= kWorldPosition;
    }
    return worldPosition_;
}

void Transform::setPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

glm::quat Transform::rotation() const {
    if (!(kept_ & kWorldRotation)) {
        worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
        kept_ |= kWorldRotation;
    }
    return worldRotation_;
}

void Transform::setRotation(const glm::quat& q) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touch();
}

glm::vec3 Transform::lossyScale() const {
    if (!(kept_ & kWorldScale)) {
        // A plain product per axis that ignores rotation: under a parent scaled (2, 1, 1), a child
        // yawed 90 degrees reports x = 2 though the stretch runs along its z.
        worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
        kept_ |= kWorldScale;
    }
    return worldScale_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f));
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 f = target - position();
    // A target within about a micrometre gives no direction, so the rotation is left as it is.
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(worldUp, f);
    // Looking along worldUp leaves no sideways axis, so +z serves as up; if the view runs along z
    // as well, x is taken as right.
    if (glm::dot(r, r) < 1e-10f) r = glm::cross(glm::vec3(0, 0, 1), f);
    if (glm::dot(r, r) < 1e-10f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world
    setRotation(glm::quat_cast(m));
}

void Transform::rotate(const glm::vec3& eulerDegrees) {
    setLocalRotation(localRotation_ * quatFromEuler(eulerDegrees));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A removed object's memory lasts only to the end of the frame: never hang anything on it.
    if (parent && !*parent->owner_->lifeToken()) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before the parent changes, since both are worked out through the old one.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = parent;
    forgetWorld();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        // Only position and rotation are restored. The local scale stays, so an unscaled object
        // moved from the root under a parent of scale 2 ends up twice as large.
        setPosition(wp);
        setRotation(wr);
    }
    touch();
    // Comes last so that the owner is told once the links and the pose are final.
    owner_->onParentChanged();
}

Transform* Transform::find(std::string_view childName) const {
    // Accepts a path "a/b/c" of child names.
    const auto slash = childName.find('/');
    // Without a slash the position is npos, and substr takes the whole name.
    const std::string_view head = childName.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_->name() == head) {
            if (slash == std::string_view::npos) return c;
            // Siblings may share a name, so a dead end under one moves on to the next.
            if (Transform* deeper = c->find(childName.substr(slash + 1))) return deeper;
        }
    }
    return nullptr;
}

// Compare results for equality, not order: the sum wraps, and with 32-bit unsigned an ancestor's
// change can lower it.
unsigned Transform::version() const {
    unsigned v = ownVersion_;
    for (Transform* p = parent_; p; p = p->parent_) v += p->ownVersion_ * 2654435761u;
    return v;
}

}  // namespace qv
