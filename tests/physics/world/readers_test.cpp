// The readers of the physics messages on both sides: the server takes a
// player's own report only as far as the movement checks allow, a client
// reads back what the server wrote, and every reader refuses the wrong side
// and the wrong sender.
#include <cmath>
#include <functional>

#include "game/game.h"
#include "lua/tile_grid.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/world/physics_wire.h"
#include "replication_fixture.h"

namespace zk::test {
namespace {

// Feeds raw message bodies to the network readers, playing the server in some tests and a client
// in others, and checks the resulting world and return code. handle() delivers one message, while
// run_stream() plays back a whole byte stream that the server wrote for b. Both sides live in one
// process and share the same globals and lists, so a test that switches with be_client() first has
// to disturb or rebuild the state it wants to see restored. Messages the game merely disagrees
// with return kNetOk and change nothing; error codes are for a wrong sender, a malformed body or
// an unknown sub-type.
class Readers : public Replication {
protected:
    void SetUp() override {
        Replication::SetUp();
        // A wall column at x = 6; the map is 20 x 12 tiles.
        std::vector<std::string> rows(12, std::string(20, '.'));
        // With 32 px tiles this wall covers x 192 to 224.
        for (size_t y = 0; y < 12; ++y) rows[y][6] = '#';
        draw_grid(rows);
        // The phase is a global, so TearDown sets it back to 0 for the tests that follow.
        game_phase = 1;
    }
    void TearDown() override {
        game_phase = 0;
        Replication::TearDown();
    }
    // A back at (80, 80), alive in team 1, not on a platform, not turning.
    void reset_a() {
        // Record, tile and body have to agree: 80 / 32 gives tile 2. Otherwise the next case would
        // start from the place where the last one left the player.
        a->health = 100;
        a->team = 1;
        a->x = a->y = 80;
        a->tilex = a->tiley = 2;
        a->rot = 0;
        a->net_rotated = 0;
        PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
        body->parentPlatform = nullptr;
        body->body->SetPosition(Vector2(80, 80));
    }
    // Runs a stream of messages as the dispatcher would: id, handler, next,
    // until a handler refuses or the stream ends. The last result.
    static int run_stream(const Bytes& stream, const std::shared_ptr<Tudp_con>& from) {
        // Handlers take the sender and the packet from these globals. One that reads exactly its
        // own body leaves the cursor on the next message id.
        udp_con = from;
        udp_p = Tudp_p::Create();
        udp_p->d = stream;
        int r = kNetOk;
        while (r == kNetOk && udp_p->avail() > 0) r = game_net_routes[udp_p->rbyte()]();
        return r;
    }
};

TEST_F(Readers, TheServerMovesAPlayerOnlyWhereTheChecksLetHimGo) {
    deck(112, 80);   // 1: its outline starts 12 px right of A
    deck(500, 300);  // 2: far away
    // 12 px right of platform 1's local origin (-1000, -1000).
    const float local_x = 12.0f - 1000.0f;
    // Positions are two words, low byte first: 0x58, 0x02 is 600 and 0x2C, 0x01 is 300, a point
    // inside the map but too far for one step. 208 falls in tile 6, the wall column. The bodies
    // with a sixth byte end in a platform id; the same coordinates are taken for platform 1 and
    // refused for 2 and 0.
    const struct {
        const char* what;
        std::function<void()> before;
        Bytes body;
        float x, y;  // where A's body ends up
        int platform;
    } cases[] = {
        {"a step", [] {}, {0x41, 90, 0, 82, 0}, 90, 82, 0},
        {"the player-id bits do not matter", [] {}, {0x7F, 90, 0, 82, 0}, 90, 82, 0},
        {"dead", [this] { a->health = 0; }, {0x41, 90, 0, 82, 0}, 80, 80, 0},
        {"spectating", [this] { a->team = 0; }, {0x41, 90, 0, 82, 0}, 80, 80, 0},
        {"across the map", [] {}, {0x41, 0x58, 0x02, 0x2C, 0x01}, 80, 80, 0},
        {"into a wall", [] {}, {0x41, 208, 0, 80, 0}, 80, 80, 0},
        {"outside the map", [] {}, {0x41, 0xFF, 0x7F, 80, 0}, 80, 80, 0},
        {"onto the far platform", [] {}, {0x41, 0xDF, 0xBF, 0xD3, 0x3F, 2}, 80, 80, 0},
        {"onto platform 0", [] {}, {0x41, 0xDF, 0xBF, 0xD3, 0x3F, 0}, 80, 80, 0},
        {"onto the near platform", [] {}, {0x41, 0xDF, 0xBF, 0xD3, 0x3F, 1}, local_x, -1000, 1},
    };
    for (const auto& c : cases) {
        reset_a();
        c.before();
        // A refused move is still kNetOk: the player stays at (80, 80) and the connection is not
        // blamed.
        EXPECT_EQ(handle(80, c.body, a->con), kNetOk) << c.what;
        const PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
        EXPECT_EQ(body->body->GetPosition().X, c.x) << c.what;
        EXPECT_EQ(body->body->GetPosition().Y, c.y) << c.what;
        EXPECT_EQ(body->parentPlatform ? body->parentPlatform->id : 0, c.platform) << c.what;
    }
}

TEST_F(Readers, APositionEntryLinksOrUnlinksWhileTheWorldIsOff) {
    deck(112, 80);
    const float local_x = 12.0f - 1000.0f;
    const PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
    const auto id = static_cast<uint8_t>(a->id);
    // The server's reader of A's own report, then a client's reader of the
    // server's entry about A: onto platform 1, then back into the world,
    // which does not move the body while the world is off.
    for (const bool server : {true, false}) {
        reset_a();
        if (!server) be_client(b->con, false);
        // The server hears from the player's own connection; on the client side b's connection
        // stands for the server.
        const auto& from = server ? a->con : b->con;
        const Bytes onto{0x41, 0xDF, 0xBF, 0xD3, 0x3F, 1}, off{0x41, 90, 0, 82, 0};
        // A client's message holds a list, so it starts with the count 1, and the low bits of the
        // next byte name the player. The coordinates and the platform id are the same as in the
        // report.
        const auto entry = [&](const Bytes& e) {
            if (server) return e;
            Bytes m{1, static_cast<uint8_t>(0x40 | id)};
            m.insert(m.end(), e.begin() + 1, e.end());
            return m;
        };
        // Switched off only after reset_a, and on again at the end of each round, so both sides
        // start from the same state.
        SmartPhysics::Disable();
        EXPECT_EQ(handle(80, entry(onto), from), kNetOk);
        EXPECT_EQ(body->parentPlatform ? body->parentPlatform->id : 0, 1) << server;
        EXPECT_EQ(body->body->GetPosition().X, local_x) << server;
        EXPECT_EQ(handle(80, entry(off), from), kNetOk);
        EXPECT_FALSE(body->parentPlatform) << server;
        EXPECT_EQ(body->body->GetPosition().X, local_x) << server;
        SmartPhysics::Enable();
    }
}

TEST_F(Readers, TheServerTakesALivingPlayersTurnAndRelaysIt) {
    reset_a();
    EXPECT_EQ(handle(80, {0x81, 0x00, 0xC0}, a->con), kNetOk);
    // The word 0xC000 is 49152, three quarters of 65536, hence 270 degrees.
    EXPECT_FLOAT_EQ(a->rot, 270.0f);
    EXPECT_EQ(a->net_rotated, 1);
    physics_sync();
    // The relayed word equals the received one, so the trip through degrees loses nothing here.
    EXPECT_EQ(sent(b), (Bytes{80, 1, 0x81, 0x00, 0xC0}));

    reset_a();
    a->health = 0;
    EXPECT_EQ(handle(80, {0x81, 0x00, 0x40}, a->con), kNetOk);
    // A dead player's turn is dropped: 0x4000 would have been 90 degrees. The flag stays 0, so
    // there is nothing to relay.
    EXPECT_EQ(a->rot, 0.0f);
    EXPECT_EQ(a->net_rotated, 0);
}

TEST_F(Readers, EveryReaderRefusesTheWrongSideAndSender) {
    // This connection belongs to no player, so the server must not take a report from it.
    auto stranger = Tudp_con::get(0x7F000001, 9, 1);
    EXPECT_EQ(handle(80, {0x41, 90, 0, 82, 0}, stranger), kNetBadSender);
    EXPECT_EQ(handle(80, {}, a->con), kNetMalformed);
    // A report that breaks off is malformed on the server, whereas the client's list readers below
    // just stop at the end of the packet.
    EXPECT_EQ(handle(80, {0x41, 90}, a->con), kNetMalformed);
    EXPECT_EQ(handle(86, {5}, stranger), kNetBadSender);
    // These messages go from server to client, so the server refuses them even from a known
    // player.
    for (int id : {81, 82, 83, 85, 87}) EXPECT_EQ(handle(id, {1, 0, 0}, a->con), kNetBadSender) << id;

    // From here on a's connection plays the server, and the stranger is still refused.
    be_client(a->con, false);
    for (int id : {80, 81, 82, 83, 84, 85, 87}) EXPECT_EQ(handle(id, {1, 0, 0}, stranger), kNetBadSender) << id;
    // Message 86 goes from player to server, so a client refuses it even from its own server.
    EXPECT_EQ(handle(86, {5}, a->con), kNetBadSender);
    // Counts past the end of the packet stop where it ends.
    for (int id : {80, 81, 82, 83, 87}) EXPECT_EQ(handle(id, {255, 255, 1}, a->con), kNetOk) << id;
    EXPECT_EQ(handle(85, {99, 1, 2, 3}, a->con), kNetBadSubtype);
}

TEST_F(Readers, AClientReadsBackWhatTheServerWrote) {
    PhysicsPlatform* k = deck(1000, 1000, 80);
    PhysicsObject* o = PhysicsObject::SetServer(100, 100, 0, PhysicsShape::Rectangle(10, 10), 0, 1);
    auto item = std::make_shared<Titem>();
    item->id = 7;
    Titem::list.add(item);
    PhysicsItem::Set(item, 0, 0);
    auto pro = std::make_shared<Tpro>();
    pro->id = 4;
    // Projectiles are looked up by id and owner together, hence GetByID(4, 2) below.
    pro->player = 2;
    Tpro::glist.add(pro);
    PhysicsProjectile::Set(pro, 0, 0);
    settle();

    PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
    // The values have fractions on purpose, to show how much survives the trip.
    k->body->SetPosition(Vector2(600.4f, 700.7f));
    k->body->_rotation = 0.3f;
    body->parentPlatform = k;
    // The player's body is placed in the platform's local space, relative to its offset, as the
    // link set above requires.
    body->body->SetPosition(Vector2(k->GetOffsetX() + 12.6f, k->GetOffsetY() - 3.2f));
    a->rot = 123.4f;
    a->net_rotated = 1;
    o->body->SetPosition(Vector2(250.5f, 260.5f));
    o->rotation = 6.0f;
    o->tire_rotation_offset = 20.4f;
    PhysicsItem::GetByID(7)->body->SetPosition(Vector2(33.3f, -44.4f));
    PhysicsItem::GetByID(7)->body->SetLinearVelocity(Vector2(3, 0));
    PhysicsProjectile::GetByID(4, 2)->body->SetPosition(Vector2(100.2f, 100.7f));
    PhysicsProjectile::GetByID(4, 2)->body->SetLinearVelocity(Vector2(0, -3));
    physics_sync();
    const Bytes stream = sent(b);

    // Everything put elsewhere, then the client reads the frame.
    k->body->SetPosition(Vector2());
    k->body->_rotation = 0;
    body->parentPlatform = nullptr;
    body->body->SetPosition(Vector2());
    a->rot = 0;
    o->body->SetPosition(Vector2());
    o->rotation = 0;
    o->tire_rotation_offset = 0;
    PhysicsItem::GetByID(7)->body->SetPosition(Vector2());
    PhysicsProjectile::GetByID(4, 2)->body->SetPosition(Vector2());
    be_client(b->con, false);
    EXPECT_EQ(run_stream(stream, b->con), kNetOk);
    // Every message was read to its exact end; a reader taking a byte too many or too few would
    // have put the following ids out of step.
    EXPECT_EQ(udp_p->avail(), 0);

    const auto near = [](const Vector2& got, float x, float y, const char* what) {
        EXPECT_NEAR(got.X, x, 1.0f) << what;
        EXPECT_NEAR(got.Y, y, 1.0f) << what;
    };
    near(k->body->GetPosition(), 600.4f, 700.7f, "platform");
    // Converted to degrees so that the tolerance of 1 means one degree; in radians it would allow
    // about 57.
    EXPECT_NEAR(k->body->GetRotation() * 57.2958f, 0.3f * 57.2958f, 1.0f);
    EXPECT_EQ(body->parentPlatform, k);
    near(body->body->GetPosition(), k->GetOffsetX() + 12.6f, k->GetOffsetY() - 3.2f, "player on the platform");
    EXPECT_NEAR(a->rot, 123.4f, 1.0f);
    near(o->body->GetPosition(), 250.5f, 260.5f, "object");
    EXPECT_NEAR(o->rotation * 57.2958f, 6.0f * 57.2958f, 1.0f);
    EXPECT_NEAR(o->tire_rotation_offset, 20.4f, 1.0f);
    near(PhysicsItem::GetByID(7)->body->GetPosition(), 33.3f, -44.4f, "item");
    near(PhysicsProjectile::GetByID(4, 2)->body->GetPosition(), 100.2f, 100.7f, "projectile");
}

TEST_F(Readers, AClientBuildsWhatScriptsMakeAndChange) {
    PhysicsPlatform* k = phys_platform_rectangle(320, 320, 0, 64, 32);
    PhysicsObject* o = phys_object_rectangle(10, 0, 0, 8, 8);
    phys_setparent(o->physId->id, k->physId->id);
    phys_settexture(k->physId->id, u"gfx/deck.png");
    phys_setproperty(o->physId->id, 3);
    PhysicsController* c = phys_controller(k->physId->id, 0, 5, 5, 20);
    // The second controller is made while the first still exists, so the two cannot share an id
    // and the checks below can tell them apart.
    const int gone = c->id, kept = phys_controller(k->physId->id, 0, 50, 50, 30)->id;
    phys_destroy(c->physId->id);
    const Bytes stream = sent(b);

    be_client(b->con, true);
    EXPECT_EQ(run_stream(stream, b->con), kNetOk);
    PhysicsPlatform* ck = PhysicsPlatform::GetByID(1);
    ASSERT_TRUE(ck);
    EXPECT_EQ(ck->body->GetPosition().X, 320.0f);
    EXPECT_EQ(ck->geom->GetLocalVertices().Count(), 16);
    EXPECT_EQ(ck->physId->textureString, u"gfx/deck.png");
    PhysicsObject* co = PhysicsObject::GetByID(1);
    ASSERT_TRUE(co);
    EXPECT_EQ(co->property, 3);
    EXPECT_EQ(co->GetParent(), ck->physId.get());
    // The stream holds both the making and the destroying of this controller, so reading it in
    // order must leave it absent.
    EXPECT_FALSE(PhysicsController::GetByID(gone));
    ASSERT_TRUE(PhysicsController::GetByID(kept));
    EXPECT_EQ(PhysicsController::GetByID(kept)->radius, 30.0f);

    // A remade platform keeps its record; a destroyed one is switched off.
    be_client(b->con, false);
    EXPECT_EQ(run_stream(stream, b->con), kNetOk);
    // The same stream makes platform 1 a second time, and the list must not grow.
    EXPECT_EQ(PhysicsPlatform::list.size(), 1u);
    EXPECT_EQ(handle({85, 15, 4, 1, 0}, b->con), kNetOk);
    EXPECT_FALSE(PhysicsPlatform::GetByID(1));
}

TEST_F(Readers, AClientIsToldWhenItsPlayerDrivesAndWhenHeStops) {
    PhysicsController* seat = PhysicsController::SetServer(80, 80, 20, deck(500, 500)->physId, 0);
    be_client(b->con, false);
    e_player = a;
    PhysicsPlayer* body = PhysicsPlayer::GetByID(a->id);
    // The steps build on each other with no reset between them: the unknown sub-type and the
    // unknown controller must leave the link of the first step alone.
    const struct {
        Bytes body;
        int driving;  // the controller id the local player drives after it, 0 for none
    } steps[] = {
        {{1, static_cast<uint8_t>(seat->id)}, seat->id},
        {{7, static_cast<uint8_t>(seat->id)}, seat->id},  // no such sub-type
        {{1, 99}, seat->id},                              // a controller this side does not have
        {{2, static_cast<uint8_t>(seat->id)}, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(handle(84, s.body, b->con), kNetOk);
        EXPECT_EQ(body->controllerId, s.driving);
        // The link is kept at both ends, so the controller has to name the player whenever the
        // player names it.
        EXPECT_EQ(seat->playerId, s.driving != 0 ? a->id : 0);
    }
    // The local player is a global and must not outlast the test.
    e_player.reset();
}

TEST_F(Readers, DrivingKeysPushOnceAFrame) {
    PhysicsPlatform* k = deck(500, 500);
    PhysicsController* seat = PhysicsController::SetServer(80, 80, 20, k->physId, PhysicsController::move_absolute);
    // Both ends of the driving link are set by hand, because no message sets it up here.
    seat->playerId = a->id;
    PhysicsPlayer::GetByID(a->id)->controllerId = seat->id;
    ms = 1000;
    EXPECT_EQ(handle(86, {0x05}, a->con), kNetOk);
    // The clock has not moved since the first message, so this one adds no push and the force
    // stays at -400 instead of -800.
    EXPECT_EQ(handle(86, {0x05}, a->con), kNetOk);
    EXPECT_EQ(k->body->GetForce().X, -400.0f);  // left
    EXPECT_EQ(k->body->GetForce().Y, -400.0f);  // forward
    // With a new time the same keys push again. No simulation step runs in between, so the force
    // adds up to -800.
    ms = 1016;
    EXPECT_EQ(handle(86, {0x05}, a->con), kNetOk);
    EXPECT_EQ(k->body->GetForce().X, -800.0f);
}

}  // namespace
}  // namespace zk::test
