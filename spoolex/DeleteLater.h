#pragma once
// Ownership of a Qt object by a class that may be deleted inside one of the object's own signals
// (a socket that ends itself from its timer's time-out): the object is cut off from its receivers
// at once and deleted once control is back in the event loop.

#include <QObject>

#include <memory>

struct DeleteLater
{
    void operator()(QObject* object) const
    {
        object->disconnect();
        object->deleteLater();
    }
};

template <class T>
using LaterDeleted = std::unique_ptr<T, DeleteLater>;
