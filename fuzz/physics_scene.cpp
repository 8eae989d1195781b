// Scenes built from arbitrary bytes: shapes, poses, masses and time steps drawn
// from ordinary and hostile numbers (NaN, infinities, zero, huge, tiny). The
// engine must refuse what it cannot take with its own error, and step whatever
// it took without crashing or hanging.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"

namespace {

// Hands out the fuzz input front to back through one cursor shared by the body, shape and time
// step draws. Past the end Byte gives 0 and Number therefore gives 0.0f, so callers need no length
// checks.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A number: mostly ordinary, sometimes one of the values that break naive code.
    float Number(float scale) {
        static const float special[] = {0.0f,
                                        -0.0f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        1e30f,
                                        -1e30f,
                                        3.4e38f,
                                        1e-30f,
                                        0.5f,
                                        1.0f,
                                        6.2831855f};
        const uint8_t b = Byte();
        if (b < sizeof special / sizeof special[0]) return special[b];
        // First bytes 12 to 255 arrive here and take a second byte for the whole part, while the
        // first adds a fraction. First byte 64 and second 138 at scale 0.25 give (138 - 128 +
        // 0.25) * 0.25 = 2.5625.
        return (static_cast<float>(Byte()) - 128.0f + static_cast<float>(b) / 256.0f) * scale;
    }
    bool More() const { return pos_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void AddShape(zk::TPhysicsSimulator& sim, Reader& in) {
    const uint8_t kind = in.Byte() % 3;
    auto body = zk::TBodyFactory::CreateBody(nullptr, &sim, 1, 1);
    // The first refused value ends the block, so the later setters are skipped and their bytes go
    // to the shape instead.
    try {
        body->SetMass(in.Number(0.1f));
        body->SetStatic(in.Byte() % 4 == 0);
        body->SetPosition(zk::Vector2{in.Number(0.5f), in.Number(0.5f)});  // braces: read in order
        body->SetRotation(in.Number(0.05f));
        body->SetLinearVelocity(zk::Vector2{in.Number(1.0f), in.Number(1.0f)});
        body->ApplyTorque(in.Number(10.0f));
    } catch (const zk::PhysicsError&) {
        // refused values leave the body as it was
    }
    std::shared_ptr<zk::TGeom> geom;
    try {
        if (kind == 0) {
            // Named locals fix the order of the draws; inside the call's argument list it would be
            // unspecified, and one input could build different scenes.
            const float width = in.Number(0.25f);
            const float height = in.Number(0.25f);
            const float turn = in.Number(0.01f);
            geom = zk::TGeomFactory::CreateRectangleGeom(&sim, body, width, height, std::nullopt, turn, -1);
        } else if (kind == 1) {
            const float radius = in.Number(0.25f);
            const int edges = in.Byte() % 24;
            geom = zk::TGeomFactory::CreateCircleGeom(&sim, body, radius, edges, std::nullopt, 0, -1);
        } else {
            zk::TVertices corners;
            // 0 to 8 corners, so empty and degenerate outlines reach the factory too.
            const int n = in.Byte() % 9;
            for (int i = 0; i < n; ++i) corners.Add(zk::Vector2{in.Number(0.25f), in.Number(0.25f)});
            if (in.Byte() % 2) corners.SubDivideEdges(in.Number(0.1f));
            geom = zk::TGeomFactory::CreatePolygonGeom(&sim, body, corners, std::nullopt, 0, -1);
        }
    } catch (const zk::PhysicsError&) {
        // No geom exists here, so the coefficient calls below must not be reached.
        return;  // a refused shape
    }
    geom->SetRestitutionCoefficient(in.Byte() % 2 ? 1.0f : 0.0f);
    geom->SetFrictionCoefficient(0.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    zk::TPhysicsSimulator sim(zk::Vector2(0, 100));
    const int shapes = 1 + in.Byte() % 4;
    for (int i = 0; i < shapes; ++i) AddShape(sim, in);
    // At most six steps, which bounds the run for long inputs; none if the shapes used up the
    // bytes.
    for (int step = 0; step < 6 && in.More(); ++step) {
        try {
            // Ordinary draws lie between about -0.128 and 0.128, so negative steps are tried too.
            sim.Update(in.Number(0.001f));
        } catch (const zk::PhysicsError&) {
            // a refused time step
        }
        for (const auto& body : sim.GetBodyList()) {
            const float r = body->GetRotation();
            // Zero passes only with no revolutions counted; any other finite angle must lie above
            // 0 and at most one full turn, 2 pi. An angle of 7.0 aborts, and so does 0 with a
            // revolution count of 1, while NaN and infinities are let through.
            const bool untouched = r == 0.0f && body->_revolutions == 0;
            if (std::isfinite(r) && !untouched && !(r > 0.0f && r <= 6.2831855f)) std::abort();
        }
        for (const auto& arbiter : sim.GetArbiterList())
            if (arbiter->GetContactCount() > sim.GetMaxContactsToResolve()) std::abort();
    }
    return 0;
}
