/*
 * Builds bodies from a shape or from explicit values and hands them to a simulator if one is
 * given. Each creator sets mass and moment of inertia first, then passes the body to Finish, which
 * attaches the id and registers it. The setters throw on bad values, so a refused body never
 * reaches the simulator.
 */
#include "physics/engine/body_factory.h"

#include "physics/engine/simulator.h"

namespace zk {

namespace {

// A null simulator is allowed and leaves the body unregistered. The id is attached before AddBody
// so that the simulator receives a body that already has it.
std::shared_ptr<TBody> Finish(std::shared_ptr<TBody> body, std::shared_ptr<PhysicsUniqueID> physId,
                              TPhysicsSimulator* simulator) {
    body->physId = std::move(physId);
    if (simulator) simulator->AddBody(body);
    return body;
}

}  // namespace

std::shared_ptr<TBody> TBodyFactory::CreateRectangleBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                         TPhysicsSimulator* simulator, float width, float height,
                                                         float mass) {
    auto body = std::make_shared<TBody>();
    body->SetMass(mass);
    body->SetMomentOfInertia(MOIForRectangle(width, height, mass));
    return Finish(std::move(body), std::move(physId), simulator);
}

std::shared_ptr<TBody> TBodyFactory::CreateCircleBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                      TPhysicsSimulator* simulator, float radius, float mass) {
    auto body = std::make_shared<TBody>();
    body->SetMass(mass);
    // The moment of a solid disc about its centre: mass 2 and radius 3 give 9. A radius of 0 gives
    // 0, which SetMomentOfInertia refuses.
    body->SetMomentOfInertia(mass * radius * radius / 2.0f);
    return Finish(std::move(body), std::move(physId), simulator);
}

std::shared_ptr<TBody> TBodyFactory::CreatePolygonBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                       TPhysicsSimulator* simulator, const TVertices& vertices,
                                                       float mass) {
    auto body = std::make_shared<TBody>();
    body->SetMass(mass);
    // Multiplying by the mass treats the value from the vertices as a moment per unit of mass.
    body->SetMomentOfInertia(vertices.GetMomentOfInertia() * mass);
    body->SetPosition(vertices.GetCentroid());
    return Finish(std::move(body), std::move(physId), simulator);
}

std::shared_ptr<TBody> TBodyFactory::CreateBody(std::shared_ptr<PhysicsUniqueID> physId, TPhysicsSimulator* simulator,
                                                float mass, float momentOfInertia) {
    auto body = std::make_shared<TBody>();
    body->SetMass(mass);
    body->SetMomentOfInertia(momentOfInertia);
    return Finish(std::move(body), std::move(physId), simulator);
}

std::shared_ptr<TBody> TBodyFactory::CloneBody(std::shared_ptr<PhysicsUniqueID> physId, TPhysicsSimulator* simulator,
                                               const TBody& body) {
    // The clone carries the id passed in, not the source's.
    return Finish(TBody::CloneBody(body), std::move(physId), simulator);
}

}  // namespace zk
