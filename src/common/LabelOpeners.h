#pragma once
// The label screens as the screens of lower layers open them for one item: filled at start by
// the label screens' own unit; an entry still empty means labels are not part of this program,
// and the button that would open it is shown disabled.
#include <functional>
#include <string>

struct TLabelOpeners {
    // A document's label: its date (yyyymmdd), attachments and serial (the document's id).
    std::function<void(int date, int attachments, double serial)> ShowDocBarcodePrintFor;
    // A correspondence record's label: its date, number of documents and serial text.
    std::function<void(int date, int attachments, const std::string& serial, double id)>
        ShowTreatmentBarcodePrintFor;
};

// The program's one table (filled at start, read afterwards).
TLabelOpeners& LabelOpeners();
