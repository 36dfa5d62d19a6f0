/*
 * Checks that Label2 reads "Closed" when no test step has opened the port.
 */
#include "fixture.h"

TEST_F(ProgramFixture, StartsClosed)
{
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Closed"));
}
