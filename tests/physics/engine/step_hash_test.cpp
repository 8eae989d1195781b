// The engine's results are fixed down to the last bit: a pile of boxes held
// together in places by joints and springs is stepped, and a hash of every body's
// state, every arbiter's contacts and every collision event is compared with the
// values the engine gave when the test was written. Any change to the order of
// the arithmetic, of the arbiters or of the contacts shows up here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/joints.h"
#include "physics/engine/simulator.h"
#include "physics/engine/springs.h"

namespace zk {
namespace {

// 64-bit FNV-1a over 32-bit words.
struct Hash {
    uint64_t value = 1469598103934665603ULL;
    void Add(uint32_t word) {
        for (int i = 0; i < 4; ++i) value = (value ^ ((word >> (8 * i)) & 0xFF)) * 1099511628211ULL;
    }
    void Add(int v) { Add(static_cast<uint32_t>(v)); }
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Add(bits);
    }
    void Add(const Vector2& v) {
        Add(v.X);
        Add(v.Y);
    }
};

// Mixes every collision event into the hash, in the order they come.
class HashingListener : public TCollisionEventListener {
public:
    HashingListener(Hash& hash, int firstId) : _hash(hash), _firstId(firstId) {}
    bool SendMessage(TGeom& sender, const TCollisionEventArgs& message) override {
        _hash.Add(sender._id - _firstId);
        _hash.Add(message.geom1->_id - _firstId);
        _hash.Add(message.geom2->_id - _firstId);
        _hash.Add(message.isExiting);
        _hash.Add(message.contactList ? message.contactList->Count() : -1);
        return true;
    }

private:
    Hash& _hash;
    int _firstId;
};

void AddState(Hash& hash, const TPhysicsSimulator& sim, int firstId) {
    for (const auto& b : sim._bodyList) {
        hash.Add(b->_position);
        hash.Add(b->_rotation);
        hash.Add(b->_linearVelocity);
        hash.Add(b->_angularVelocity);
    }
    for (const auto& a : sim._arbiterList) {
        hash.Add(a->geometryA->_id - firstId);
        hash.Add(a->geometryB->_id - firstId);
        hash.Add(a->GetContactCount());
        const bool solved = a->geometryA->_collisionResponseEnabled && a->geometryB->_collisionResponseEnabled;
        for (const auto& c : a->GetContactList()) {
            hash.Add(c.Position);
            hash.Add(c.Normal);
            hash.Add(c.Seperation);
            hash.Add(c._contactId._geometryAVertex);
            hash.Add(c._normalImpulse);
            hash.Add(c._tangentImpulse);
            hash.Add(c._massNormal);
            hash.Add(c._massTangent);
            hash.Add(c._normalVelocityBias);
            hash.Add(c._normalImpulseBias);
            // The solver's offsets, left as they were for a pair it does not push.
            if (solved) {
                hash.Add(c._r1);
                hash.Add(c._r2);
            }
            hash.Add(c._bounceVelocity);
        }
    }
}

std::shared_ptr<TBody> AddBox(TPhysicsSimulator& sim, float x, float y, bool isStatic) {
    auto body = TBodyFactory::CreateRectangleBody(nullptr, &sim, 32, 32, 1);
    body->SetStatic(isStatic);
    body->SetPosition(Vector2(x, y));
    auto geom = TGeomFactory::CreateRectangleGeom(&sim, body, 32, 32, std::nullopt, 0, -1);
    geom->SetFrictionCoefficient(0.5f);
    return body;
}

TEST(physicsStepHash, APileWithJointsAndSpringsStepsToTheRecordedBits) {
    constexpr int kBoxes = 500, kRows = 10, kSteps = 600;
    // The running hash after these steps, as the engine gave it when this test was written.
    struct Checkpoint {
        int step;
        uint64_t hash;
    };
    const Checkpoint recorded[] = {
        {1, 0xc90ac035281e5508ULL},   {10, 0x8f7d73e3e7f8cf5cULL},  {100, 0x0a7796bf50c1e489ULL},
        {300, 0x31ccc4f26fbf1029ULL}, {600, 0x933ebce3e126c71cULL},
    };

    TPhysicsSimulator sim(Vector2(0, 300));
    Hash hash;
    const int firstId = TGeom::_newId + 1;

    // A box of static tiles (floor and two walls) and the boxes in columns above it.
    const int columns = (kBoxes + kRows - 1) / kRows;
    const int tiles = (columns * 34 + 16) / 32 + 2;
    for (int i = 0; i < tiles; ++i) AddBox(sim, i * 32.0f, 16, true);
    for (int j = 1; j <= kRows + 2; ++j) {
        AddBox(sim, 0, 16 - j * 32.0f, true);
        AddBox(sim, (tiles - 1) * 32.0f, 16 - j * 32.0f, true);
    }
    std::vector<std::shared_ptr<TBody>> boxes;
    std::vector<std::shared_ptr<TGeom>> boxGeoms;
    for (int i = 0; i < kBoxes; ++i) {
        boxes.push_back(AddBox(sim, 32 + (i / kRows) * 34.0f + (i % 2), -20 - (i % kRows) * 36.0f, false));
        boxGeoms.push_back(sim._geomAddList.back());
    }
    boxGeoms[kBoxes / 2]->SetCollisionResponseEnabled(false);  // falls through what it touches
    for (int i = 5; i < kBoxes; i += 16)
        boxGeoms[static_cast<size_t>(i)]->AddCollisionEventListener(std::make_shared<HashingListener>(hash, firstId));

    // Box i + 1 sits on box i in its column; box i + kRows stands beside it.
    for (int i = 0; i + kRows < kBoxes; ++i) {
        const auto& b = boxes[static_cast<size_t>(i)];
        const auto& above = boxes[static_cast<size_t>(i + 1)];
        const auto& beside = boxes[static_cast<size_t>(i + kRows)];
        const bool hasAbove = i % kRows != kRows - 1;
        switch (i % 50) {
            case 3:
                if (hasAbove) {
                    const Vector2 middle = Vector2::Lerp(b->_position, above->_position, 0.5f);
                    TJointFactory::CreateRevoluteJoint(&sim, b, above, middle);
                }
                break;
            case 17: TJointFactory::CreatePinJoint(&sim, b, Vector2(), beside, Vector2()); break;
            case 29: TJointFactory::CreateSliderJoint(&sim, b, Vector2(), beside, Vector2(), 30, 40); break;
            case 41:
                if (hasAbove) TJointFactory::CreateAngleJoint(&sim, b, above, 0);
                break;
            case 8: TControllerFactory::CreateLinearSpring(&sim, b, Vector2(8, 0), beside, Vector2(-8, 0), 50, 5); break;
            case 33:
                if (hasAbove) TControllerFactory::CreateAngleSpring(&sim, b, above, 100, 10);
                break;
            case 46:
                TControllerFactory::CreateFixedLinearSpring(&sim, b, Vector2(0, -16), Vector2::AddVectors(b->_position, Vector2(0, -40)),
                                                            20, 2);
                break;
            default: break;
        }
    }

    size_t next = 0;
    int most_arbiters = 0;
    for (int step = 1; step <= kSteps; ++step) {
        sim.Update(1.0f / 60);
        AddState(hash, sim, firstId);
        most_arbiters = std::max(most_arbiters, sim._arbiterList.Count());
        if (next < std::size(recorded) && recorded[next].step == step) {
            EXPECT_EQ(hash.value, recorded[next].hash) << "after step " << step << std::hex << ": 0x" << hash.value;
            ++next;
        }
    }
    // The scene did what it is meant to: the boxes pressed on one another and stayed finite.
    EXPECT_GT(most_arbiters, kBoxes);
    for (const auto& b : boxes) ASSERT_TRUE(std::isfinite(b->_position.X) && std::isfinite(b->_position.Y));
}

}  // namespace
}  // namespace zk
