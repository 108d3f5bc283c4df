#pragma once

#include "support/StartedBooks.h"

#include "documents/DocumentForms.h"

// Started books whose bill forms open by name as after a login: openForms()
// connects the data module and registers the document forms, which go
// again after the test.
class DocumentBooksTest : public StartedBooksTest
{
protected:
    void TearDown() override
    {
        if (m_formsOpen)
            unregisterDocumentForms();
        m_formsOpen = false;
        StartedBooksTest::TearDown();
    }

    void openForms()
    {
        connectDataModule();
        registerDocumentForms();
        m_formsOpen = true;
    }

private:
    bool m_formsOpen = false;
};
