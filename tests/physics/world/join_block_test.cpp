// The physics block of the join reply: what the server writes into the
// settings packet and what a joining client builds from it.
#include <cstring>

#include "net/join.h"
#include "replication_fixture.h"

namespace zk::test {
namespace {

// Checks the bytes physics_join_send appends to a packet and the world physics_join_receive builds
// from them. The tests make platforms, objects and controllers through the phys_ calls, and
// block() has the server write them for b's connection. One test compares the bytes, one walks
// them with counts() to see how a nearly full packet shortens the list, and the last reads them
// back as a client. Sender and reader work through the globals udp_con and udp_p, which have to be
// set before the call.
class JoinBlock : public Replication {
protected:
    // The block written behind `before` bytes of the settings packet.
    Bytes block(size_t before = 0) {
        sent(b);
        udp_con = b->con;
        auto p = b->con->Createpacket(1, 1);
        p->d.assign(before, 0);
        physics_join_send();
        return Bytes(p->d.begin() + static_cast<std::ptrdiff_t>(before), p->d.end());
    }
    // Its entries walked: the counts, and the bytes the entries took.
    static std::vector<int> counts(const Bytes& blk, size_t& used) {
        size_t at = 0;
        // Past the end this yields 0 without moving, so a block that breaks off cannot cause a
        // read outside it.
        auto u8 = [&] { return at < blk.size() ? blk[at++] : 0; };
        auto u16 = [&] {
            // The low byte is taken in its own statement, because the operands of | have no fixed
            // order of evaluation.
            const int v = u8();
            return v | (u8() << 8);
        };
        std::vector<int> out;
        for (int kind = 0; kind < 3; ++kind) {
            const int n = u8();
            out.push_back(n);
            for (int i = 0; i < n; ++i) {
                // The platform of the first test, with a first length of 0 and 16 corners, takes 7
                // + 2 + 4 + 2 + 4 * 16 = 79 bytes.
                at += 7;
                if (kind < 2) {
                    at += static_cast<size_t>(u16());
                    if (kind == 1) at += 3;
                    at += 4;
                    at += 4 * static_cast<size_t>(u16());
                }
                if (kind > 0) at += 3;
            }
        }
        used = at;
        return out;
    }
};

TEST_F(JoinBlock, LiveThingsOnlyWithTheirFields) {
    EXPECT_EQ(block(), (Bytes{0, 0, 0}));

    PhysicsPlatform* k = phys_platform_rectangle(320, 320, 0, 64, 32);
    Bytes want = {1, 1, 0xE6, 0x80, 0xE6, 0x80, 0, 0, 0, 0, 0x55, 0x55, 0xD5, 0x43, 16, 0};
    for (const Vector2& v : k->geom->GetLocalVertices()._vecArray) {
        const int x = static_cast<int>(v.X) + 32678, y = static_cast<int>(v.Y) + 32678;
        want.insert(want.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                                 static_cast<uint8_t>(y >> 8)});
    }
    want.insert(want.end(), {0, 0});
    EXPECT_EQ(block(), want);

    phys_destroy(k->physId->id);
    EXPECT_EQ(block(), (Bytes{0, 0, 0}));
}

TEST_F(JoinBlock, ItTakesOnlyTheRoomLeftInTheSettingsPacket) {
    // At 79 bytes each, twenty platforms need 1580 bytes, more than is left behind the 1700 bytes
    // already in the packet.
    for (int i = 0; i < 20; ++i) phys_platform_rectangle(100.0f * static_cast<float>(i), 0, 0, 64, 32);
    phys_object_rectangle(10, 10, 0, 8, 8);
    const size_t before = 1700;
    const Bytes blk = block(before);
    size_t used = 0;
    const std::vector<int> n = counts(blk, used);
    // A block cut inside an entry's fixed bytes would push used beyond its size.
    EXPECT_EQ(used, blk.size());
    EXPECT_GT(n[0], 0);
    EXPECT_LT(n[0], 20);
    EXPECT_LE(before + blk.size(), static_cast<size_t>(kUdpMaxPayload - kJoinAckRoom - kJoinSettingsTail));

    // A packet already full still gets its three counts.
    EXPECT_EQ(block(kUdpMaxPayload), (Bytes{0, 0, 0}));
}

TEST_F(JoinBlock, AJoiningClientBuildsThePlatformsObjectsAndControllers) {
    PhysicsPlatform* k = phys_platform_rectangle(300, 400, 0, 64, 32);
    k->body->_rotation = 1.5707964f;
    phys_settexture(k->physId->id, u"gfx/deck.png");
    PhysicsObject* o = phys_object_rectangle(10, 5, 0.5f, 8, 8);
    phys_setparent(o->physId->id, k->physId->id);
    phys_setproperty(o->physId->id, 2);
    PhysicsController* c = phys_controller(k->physId->id, 0, 3, 4, 40.7f);
    phys_setparent(c->physId->id, o->physId->id);
    const Bytes blk = block();
    EXPECT_EQ(blk[6], 0x00);  // rotation word 16384
    EXPECT_EQ(blk[7], 0x40);

    be_client(b->con, true);
    udp_p = Tudp_p::Create();
    udp_p->d = blk;
    const auto lines = printed([] { physics_join_receive(); });
    EXPECT_EQ(lines.at(0), "receiving physics data (" + std::to_string(blk.size()) + " b)");
    EXPECT_EQ(udp_p->avail(), 0);

    PhysicsPlatform* ck = PhysicsPlatform::GetByID(1);
    ASSERT_TRUE(ck);
    EXPECT_EQ(ck->body->GetPosition().X, 300.0f);
    EXPECT_EQ(ck->body->GetPosition().Y, 400.0f);
    // The client's angle is 90 degrees times the rounded factor, not quite the 1.5707964 set on
    // the server.
    EXPECT_FLOAT_EQ(ck->body->GetRotation(), 90.0f * 0.0174533f);
    EXPECT_EQ(ck->physId->textureString, u"gfx/deck.png");
    PhysicsObject* co = PhysicsObject::GetByID(1);
    ASSERT_TRUE(co);
    EXPECT_EQ(co->position.X, 10.0f);
    EXPECT_EQ(co->property, 2);
    EXPECT_EQ(co->GetParent(), ck->physId.get());
    PhysicsController* cc = PhysicsController::GetByID(1);
    ASSERT_TRUE(cc);
    // The fraction of 40.7 is dropped, not rounded up to 41.
    EXPECT_EQ(cc->radius, 40.0f);
    EXPECT_EQ(cc->GetParent(), co->physId.get());
}

}  // namespace
}  // namespace zk::test
