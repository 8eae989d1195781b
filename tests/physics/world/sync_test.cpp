// The server's per-frame physics sync: what each joined player is sent of
// the other players, items, projectiles, platforms and objects, once per
// change, within one datagram per message.
#include <algorithm>
#include <cmath>

#include "core/media.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "replication_fixture.h"

namespace zk::test {
namespace {

using Sync = Replication;

TEST_F(Sync, APlayersMoveTurnAndPlatformReachTheOthersOnce) {
    a->x = 100.9f;
    a->y = 200.2f;
    physics_sync();
    EXPECT_EQ(sent(b), (Bytes{80, 1, 0x41, 100, 0, 200, 0}));
    EXPECT_TRUE(sent(a).empty());

    a->x = 100.95f;
    a->y = 200.4f;
    physics_sync();
    EXPECT_TRUE(sent(b).empty());

    a->rot = -90;
    a->net_rotated = 1;
    physics_sync();
    EXPECT_EQ(sent(b), (Bytes{80, 1, 0x81, 0x00, 0xC0}));
    EXPECT_EQ(a->net_rotated, 0);

    deck(1000, 1000);
    deck(1100, 1000);
    PhysicsPlatform* third = deck(1200, 1000);
    settle();
    PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
    body->parentPlatform = third;
    body->body->SetPosition(Vector2(third->GetOffsetX() + 12.0f, static_cast<float>(third->GetOffsetY())));
    physics_sync();
    // 12 + 16339 with the platform flag; y 0 + 16339; platform 3.
    EXPECT_EQ(sent(b), (Bytes{80, 1, 0x41, 0xDF, 0xBF, 0xD3, 0x3F, 3}));
    physics_sync();
    EXPECT_TRUE(sent(b).empty());
}

TEST_F(Sync, ItemsAndProjectilesGoWhileTheySlide) {
    auto item = std::make_shared<Titem>();
    item->id = 7;
    item->typ = 30;
    Titem::list.add(item);
    PhysicsItem::Set(item, 0, 0);
    auto pro = std::make_shared<Tpro>();
    pro->id = 4;
    pro->player = 2;
    pro->typ = 51;
    Tpro::glist.add(pro);
    PhysicsProjectile::Set(pro, 100, -20);
    physics_sync();
    EXPECT_TRUE(sent(b).empty());

    PhysicsItem::GetByID(7)->body->SetLinearVelocity(Vector2(1, -1));
    PhysicsProjectile::GetByID(4, 2)->body->SetLinearVelocity(Vector2(-1, 1));
    physics_sync();
    EXPECT_TRUE(sent(b).empty());  // exactly 1 is not faster than 1

    PhysicsItem::GetByID(7)->body->SetLinearVelocity(Vector2(0, -1.5f));
    PhysicsProjectile::GetByID(4, 2)->body->SetLinearVelocity(Vector2(3, 0));
    physics_sync();
    // World (0, 0) is 32678 (0x7FA6); (100, -20) is 32778 and 32658.
    EXPECT_EQ(sent(b), (Bytes{81, 1, 0, 7, 0, 0xA6, 0x7F, 0xA6, 0x7F, 82, 1, 2, 4, 0x0A, 0x80, 0x92, 0x7F}));
}

TEST_F(Sync, APlatformSendsItsBlockOnlyWhenItChanges) {
    PhysicsPlatform* k = deck(511, 300);
    settle();
    const struct {
        float x;
        float degrees;
        Bytes seen;
    } steps[] = {
        {513, 0, {83, 1, 1, 1, 2, 1, 1, 44}},
        {515, 0, {83, 1, 1, 2, 3, 44}},
        {515.5f, 0.5f, {}},
        {515.5f, 2, {83, 1, 1, 4, 0x6C, 0x01}},
        {40000, 2, {83, 1, 1, 1, 156, 1, 64, 44}},
        {-10, 2, {83, 1, 1, 1, 0, 1, 0, 44}},
    };
    for (const auto& s : steps) {
        k->body->SetPosition(Vector2(s.x, 300));
        k->body->_rotation = s.degrees * 0.0174533f;
        physics_sync();
        EXPECT_EQ(sent(b), s.seen) << s.x << " " << s.degrees;
    }
}

TEST_F(Sync, AnObjectGoesWhenBothAxesOrItsTurnsPassFive) {
    PhysicsObject* o = PhysicsObject::SetServer(100, 100, 0, PhysicsShape::Rectangle(10, 10), 0, 1);
    settle();
    const struct {
        float x, y, rotation, tire;
        Bytes seen;
    } steps[] = {
        {106, 102, 0, 0, {}},
        {106, 106, 0, 0, {87, 1, 1, 1, 106, 0, 106, 0}},
        {106, 106, 4, 0, {}},
        {106, 106, 6, 0, {87, 1, 1, 2, 0x76, 0xF4}},
        {106, 106, 6, 6, {87, 1, 1, 4, 134}},
        {-50, 70000, 6, 300, {87, 1, 1, 5, 0, 0, 0xFF, 0xFF, 255}},
    };
    for (const auto& s : steps) {
        o->body->SetPosition(Vector2(s.x, s.y));
        o->rotation = s.rotation;
        o->tire_rotation_offset = s.tire;
        physics_sync();
        EXPECT_EQ(sent(b), s.seen) << s.x << " " << s.y << " " << s.rotation << " " << s.tire;
    }
}

// Destroyed platforms and objects are still followed: a parked object goes
// to its parking place on the clients too, and a switched-off platform's
// later moves reach them.
TEST_F(Sync, DestroyedPlatformsAndObjectsAreStillSent) {
    PhysicsPlatform* k = deck(511, 300);
    PhysicsObject* o = PhysicsObject::SetServer(100, 100, 0, PhysicsShape::Rectangle(10, 10), 0, 1);
    settle();
    o->Disable();
    k->Disable();
    k->body->SetPosition(Vector2(515, 300));
    physics_sync();
    const Bytes got = sent(b);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], 83);
    const Bytes objects{87, 1, static_cast<uint8_t>(o->id), 1};
    EXPECT_NE(std::search(got.begin(), got.end(), objects.begin(), objects.end()), got.end());
    physics_sync();
    EXPECT_TRUE(sent(b).empty());
}

// A position sent at 0 on both axes is not taken as sent, so it goes again
// in the next frame; any other goes once.
TEST_F(Sync, APositionAtTheOriginIsSentAgain) {
    a->x = 0;
    a->y = 0;
    for (int frame = 0; frame < 2; ++frame) {
        physics_sync();
        EXPECT_EQ(sent(b), (Bytes{80, 1, 0x41, 0, 0, 0, 0})) << frame;
    }
    a->y = 1;
    physics_sync();
    EXPECT_EQ(sent(b), (Bytes{80, 1, 0x41, 0, 0, 1, 0}));
    physics_sync();
    EXPECT_TRUE(sent(b).empty());
}

// More objects move than one datagram carries: the message holds what fits
// with a count that matches, the rest follow in the next frame.
TEST_F(Sync, WhatDoesNotFitOneDatagramGoesInTheNextFrame) {
    for (int i = 0; i < 255; ++i) PhysicsObject::SetServer(100 + i, 100, 0, PhysicsShape::Rectangle(10, 10), 0, 0);
    settle();
    for (const auto& o : PhysicsObject::List) {
        o->body->SetPosition(Vector2(o->body->GetPosition().X + 10, o->body->GetPosition().Y + 10));
        o->rotation = 6;
        o->tire_rotation_offset = 6;
    }
    int total = 0;
    for (int frame = 0; frame < 3; ++frame) {
        physics_sync();
        const Bytes got = sent(b);
        if (got.empty()) continue;
        ASSERT_LE(got.size(), static_cast<size_t>(kUdpMaxPayload));
        ASSERT_EQ(got[0], 87);
        EXPECT_EQ(got.size(), 2u + 9u * got[1]);
        total += got[1];
    }
    EXPECT_EQ(total, 255);

    for (int i = 0; i < 300; ++i) {
        auto pro = std::make_shared<Tpro>();
        pro->id = i % 100 + 1;
        pro->player = i / 100 + 1;
        Tpro::glist.add(pro);
        PhysicsProjectile::Set(pro, 50, 50);
    }
    for (const auto& p : PhysicsProjectile::List) p->body->SetLinearVelocity(Vector2(5, 0));
    physics_sync();
    const Bytes got = sent(b);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], 82);
    EXPECT_EQ(got[1], 255);
    EXPECT_EQ(got.size(), 2u + 6u * 255u);
}

// A client reports its own living player when he moved or turned, and the
// centre of its view once a second while he is dead.
TEST_F(Sync, AClientReportsItsOwnPlayer) {
    e_server = 0;
    e_server_ip = b->con->ip;
    e_server_port = b->con->port;
    e_player = a;
    a->x = 100.9f;
    a->y = 200.2f;
    a->rot = 90;
    a->net_rotated = 1;
    physics_sync();
    EXPECT_EQ(sent(b), (Bytes{80, 0xC1, 100, 0, 200, 0, 0x00, 0x40}));
    physics_sync();
    EXPECT_TRUE(sent(b).empty());

    PhysicsPlatform* k = deck(1000, 1000);
    PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
    body->parentPlatform = k;
    body->body->SetPosition(Vector2(k->GetOffsetX() + 12.0f, static_cast<float>(k->GetOffsetY())));
    physics_sync();
    EXPECT_EQ(sent(b), (Bytes{80, 0x41, 0xDF, 0xBF, 0xD3, 0x3F, 1}));

    a->health = 0;
    map_x = 100;
    map_y = -40000;
    sec_over = 0;
    physics_sync();
    EXPECT_TRUE(sent(b).empty());
    sec_over = 1;
    physics_sync();
    sec_over = 0;
    // (100 + 425 + 32768, below 0 as 0)
    EXPECT_EQ(sent(b), (Bytes{32, 0x0D, 0x82, 0, 0}));
    e_player.reset();
    map_x = map_y = 0;
}

TEST_F(Sync, AStillWorldSendsNothingAndOnlyJoinedPlayersAreSent) {
    deck(600, 600);
    PhysicsObject::SetServer(100, 100, 0, PhysicsShape::Rectangle(10, 10), 0, 0);
    b->net_mode = 0;
    a->x = 90;
    physics_sync();
    EXPECT_TRUE(sent(b).empty());
    EXPECT_FALSE(sent(a).empty());
    for (int i = 0; i < 3; ++i) {
        physics_sync();
        EXPECT_TRUE(sent(a).empty());
    }
}

}  // namespace
}  // namespace zk::test
