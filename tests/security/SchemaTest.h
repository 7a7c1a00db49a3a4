#pragma once
// A database test whose database holds the whole schema, with a library connection `dbc` on it
// for the fixture's own rows and checks.
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <memory>

class SchemaTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc = std::make_unique<Tx11AdoConnection>(database().params());
        dbc->Open();
        schema::SchemaInstaller::create(*dbc);
    }
    void TearDown() override
    {
        dbc.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<Tx11AdoConnection> dbc;
};
