#pragma once
// Collision shapes. Any of them may be a trigger: a trigger takes no contact response and reports
// enter, stay and exit to the components of both objects after each physics step.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class PhysicsWorld;
class Rigidbody;
struct ColliderRec;

class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // offset in the object's local frame
    float friction = 0.6f;
    float bounciness = 0.0f;

    // The body this collider moves with: on its own object or the nearest ancestor; null for a
    // static collider.
    Rigidbody* attachedRigidbody() const;
    // The object this collider is on; its tag is the one the game compares.
    const std::string& tag() const;
    bool compareTag(std::string_view t) const;

    // World-space bounds as last synchronised with the simulation (zero before the first step).
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassInfo<Collider>& c);

    // Shape parameters changed by code after the first step take effect after this call.
    void markShapeChanged() { ++shapeVersion_; }
    unsigned shapeVersion() const { return shapeVersion_; }

protected:
    PhysicsWorld* world() const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    unsigned shapeVersion_ = 0;
    ColliderRec* rec_ = nullptr;  // the world's record of this collider, while it is in the world
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  // full extents
    static void describe(ClassInfo<BoxCollider>& c);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(ClassInfo<SphereCollider>& c);
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // 0 = x, 1 = y, 2 = z
    static void describe(ClassInfo<CapsuleCollider>& c);
};

// A mesh set by code: as a convex hull (may move with a body) or as a triangle mesh (static only;
// on a body it acts as its convex hull).
class MeshCollider : public Collider {
public:
    bool convex = false;
    // Replaces the mesh (local coordinates; three indices per triangle).
    void setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    static void describe(ClassInfo<MeshCollider>& c);

private:
    std::vector<glm::vec3> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace qv
