// The physics library alone, with its own allocator and the world the
// engine builds (default collision configuration, dispatcher, dynamic
// bounding volume tree broadphase, sequential impulse solver): N unit boxes
// of 1 kg, all at the origin, stepped 30 times at 50 steps a second. What it
// holds then is what any game on the library pays for the same bodies.
//
// usage: crush_bullet_alone N
#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 0;
    // Left alive to the end: the process's memory is read as it exits.
    auto* config = new btDefaultCollisionConfiguration;
    auto* dispatcher = new btCollisionDispatcher(config);
    auto* broadphase = new btDbvtBroadphase;
    auto* solver = new btSequentialImpulseConstraintSolver;
    auto* world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config);
    world->setGravity(btVector3(0, -9.81f, 0));
    auto* box = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    box->calculateLocalInertia(1, inertia);
    for (int i = 0; i < n; ++i) {
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, box, inertia);
        auto* body = new btRigidBody(ci);
        world->addRigidBody(body);
    }
    for (int i = 0; i < 30; ++i) world->stepSimulation(0.02f, 0, 0.02f);
    return 0;
}
