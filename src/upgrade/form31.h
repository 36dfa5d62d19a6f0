#pragma once
// "NodeId and Baud Sdo": the node id and bit rate of the unit as objects, in an index grid whose
// reads wait for cycle reading. The window carries the grid's machinery; it has no rows yet.
#include "app/vform.h"

class IndexGrid;

class Form31 : public VForm {
    Q_OBJECT
public:
    explicit Form31(Vantor& app);
    IndexGrid* grid;
    void refresh() override { RefreshNodeIdBaudWindow(); }
    void RefreshNodeIdBaudWindow();
};
