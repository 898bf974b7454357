// A terrain works out its seam data (how the triangles meet, for smooth contacts) cell by cell as
// things touch it: what it holds for a touched cell is what Bullet works out for the whole field
// at once, bit for bit, and cells nothing touched are left alone.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/bullet_world_internal.h"

namespace qv {
namespace {

constexpr int kSize = 33;

std::vector<float> bumps() {
    std::vector<float> h(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            h[std::size_t(y * kSize + x)] =
                3.0f * std::sin(x * 0.45f) * std::cos(y * 0.3f) + 0.2f * float((x * 7 + y) % 3);
    return h;
}

// Bullet keys a triangle by part (2x or 2x+1 for the cell at x) and index (the cell's y).
std::pair<int, int> cellOf(int key) {
    return {(key >> (31 - MAX_NUM_PARTS_IN_BITS)) / 2,
            key & ((1 << (31 - MAX_NUM_PARTS_IN_BITS)) - 1)};
}

bool sameInfo(const btTriangleInfo& a, const btTriangleInfo& b) {
    return a.m_flags == b.m_flags &&
           std::memcmp(&a.m_edgeV0V1Angle, &b.m_edgeV0V1Angle, sizeof(btScalar)) == 0 &&
           std::memcmp(&a.m_edgeV1V2Angle, &b.m_edgeV1V2Angle, sizeof(btScalar)) == 0 &&
           std::memcmp(&a.m_edgeV2V0Angle, &b.m_edgeV2V0Angle, sizeof(btScalar)) == 0;
}

TEST(TerrainSeams, TouchedCellsGetWhatTheWholeFieldPassGives) {
    const std::vector<float> heights = bumps();
    btHeightfieldTerrainShape whole(kSize, kSize, heights.data(), -4.0f, 4.0f, 1, false);
    whole.setLocalScaling(btVector3(2.5f, 1.0f, 2.5f));
    btTriangleInfoMap eager;
    btGenerateInternalEdgeInfo(&whole, &eager);

    LazyEdgeHeightfield lazy(kSize, kSize, heights.data(), -4.0f, 4.0f, 1, false);
    lazy.setLocalScaling(btVector3(2.5f, 1.0f, 2.5f));
    btTriangleInfoMap filled;
    lazy.setLazyEdges(&filled);
    EXPECT_EQ(filled.size(), 0) << "nothing touched yet";

    // Contacts name triangles: both of a cell in the middle, one on an edge of the field, one in
    // a corner, and one cell twice.
    const std::set<std::pair<int, int>> touched{{10, 20}, {0, 5}, {kSize - 2, kSize - 2}, {3, 3}};
    for (const auto& [x, y] : touched) {
        lazy.prepareEdges(2 * x, y);
        lazy.prepareEdges(2 * x + 1, y);
    }
    lazy.prepareEdges(2 * 3, 3);
    EXPECT_EQ(lazy.getTriangleInfoMap(), &filled);

    int checked = 0;
    for (int i = 0; i < eager.size(); ++i) {
        const int key = eager.getKeyAtIndex(i).getUid1();
        const btTriangleInfo* want = eager.getAtIndex(i);
        const btTriangleInfo* got = filled.find(key);
        if (touched.count(cellOf(key))) {
            ASSERT_NE(got, nullptr) << "no seam data for a touched cell's triangle " << key;
            ++checked;
        }
        if (got) EXPECT_TRUE(sameInfo(*got, *want)) << "triangle " << key;
    }
    EXPECT_EQ(checked, 2 * int(touched.size()));
    EXPECT_LT(filled.size(), eager.size() / 10) << "the whole field was worked out";
}

}  // namespace
}  // namespace qv
