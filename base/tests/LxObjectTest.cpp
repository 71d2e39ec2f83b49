/*
 * Checks LxObject's intrusive reference count as used by boost::intrusive_ptr. The last release
 * deletes the object, a copy starts as a fresh object, and assignment leaves both counts alone.
 * CreateAnother builds the most-derived class, and the count stays exact under concurrent copies.
 * Probe tracks live instances in a static counter so each test can see deletions.
 */
#include "LxObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
class Probe : public LxObject
{
    LX_DECLARE_OBJECT(Probe)
public:
    static int alive;
    Probe() { ++alive; }
    // The copy goes through LxObject's copy constructor, yet the test expects it to start with its
    // own count.
    Probe(const Probe& o) : LxObject(o), value(o.value) { ++alive; }
    Probe& operator=(const Probe&) = default;
    int value = 0;

protected:
    // With a protected destructor, deletion can only come through the reference count.
    ~Probe() override { --alive; }
};
// Shared across tests, so each test resets it first.
int Probe::alive = 0;

class Derived : public Probe
{
    LX_DECLARE_OBJECT(Derived)
};
} // namespace

TEST(LxObject, LastReleaseDeletes)
{
    Probe::alive = 0;
    {
        boost::intrusive_ptr<Probe> p = Probe::New();
        EXPECT_EQ(p->GetReferenceCount(), 1);
        boost::intrusive_ptr<Probe> q = p;
        EXPECT_EQ(p->GetReferenceCount(), 2);
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(Probe::alive, 0);

    Probe* raw = new Probe;
    // An object from plain new starts at count 0.
    EXPECT_EQ(raw->GetReferenceCount(), 0);
    // Setting the count to 0 deletes the object right away, as the live count shows.
    raw->SetReferenceCount(0); // deletes at once
    EXPECT_EQ(Probe::alive, 0);
}

TEST(LxObject, CopyStartsUnreferencedAndAssignmentKeepsCount)
{
    Probe::alive = 0;
    boost::intrusive_ptr<Probe> a = Probe::New();
    boost::intrusive_ptr<Probe> a2 = a;
    boost::intrusive_ptr<Probe> a3 = a;
    a->value = 7;
    {
        boost::intrusive_ptr<Probe> copy(new Probe(*a));
        EXPECT_EQ(copy->GetReferenceCount(), 1); // not 3+1: it is a new object
        EXPECT_EQ(copy->value, 7);
        boost::intrusive_ptr<Probe> b = Probe::New();
        *b = *a;
        EXPECT_EQ(b->GetReferenceCount(), 1);
        EXPECT_EQ(a->GetReferenceCount(), 3);
    }
    // Only a's object is left; the copy and b were freed when their pointers went out of scope.
    EXPECT_EQ(Probe::alive, 1);
}

TEST(LxObject, CreateAnotherMakesTheMostDerivedClass)
{
    // Held through a Probe pointer, yet CreateAnother must still produce a Derived.
    boost::intrusive_ptr<Probe> d = Derived::New();
    boost::intrusive_ptr<LxObject> other = d->CreateAnother();
    EXPECT_NE(dynamic_cast<Derived*>(other.get()), nullptr);
    EXPECT_EQ(other->GetReferenceCount(), 1);
    EXPECT_STREQ(d->GetNameOfClass(), L"Derived");
    EXPECT_STREQ(Probe::New()->GetNameOfClass(), L"Probe");
}

TEST(LxObject, CountsFromManyThreads)
{
    Probe::alive = 0;
    boost::intrusive_ptr<Probe> p = Probe::New();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([p] {
            for (int i = 0; i < 20000; ++i)
            {
                // Every copy increments and then decrements the count; a lost update would leave
                // the final count off 1.
                boost::intrusive_ptr<Probe> local = p;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(p->GetReferenceCount(), 1);
    p.reset();
    EXPECT_EQ(Probe::alive, 0);
}
