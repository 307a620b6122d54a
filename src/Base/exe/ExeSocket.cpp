// The socket wrappers: every socket operation goes through the executive's
// service table, so the platform implementation can be swapped as a whole.
#include "Base/exe/ExeApi.h"

// Passes each call's arguments unchanged to the matching slot of the table from ExeIoGetServices,
// fetched anew every time and not cached here; only connecting calls ExeIoStart first, as the
// other calls work on sockets that a connect has made.
uint32_t ExeSocketConnect(uint32_t *socketId, const ExeNetAddr *address, ExeSocketProc callback,
                          uintptr_t connectArgument, const void *initialData, uint32_t initialSize,
                          uint32_t sendBufferSize, uint32_t receiveBufferSize) {
    // Runs on every connect, not just the first, and before the table is read.
    ExeIoStart();
    return ExeIoGetServices().sockets.connect(socketId, address, callback, connectArgument, initialData, initialSize,
                                              sendBufferSize, receiveBufferSize);
}

void ExeSocketSignal(ExeSocketProc callback, uint32_t socketId) {
    ExeIoGetServices().sockets.signal(callback, socketId);
}

uint32_t ExeSocketSend(ExeSocket *socket, const void *data, uint32_t size) {
    return ExeIoGetServices().sockets.send(socket, data, size);
}

uint32_t ExeSocketSendNotify(ExeSocket *socket, const void *data, uint32_t size, uintptr_t argument) {
    return ExeIoGetServices().sockets.sendNotify(socket, data, size, argument);
}

// Closing a connected socket takes nonzero notify here, then kExeSockClosed, then ExeSocketClose.
void ExeSocketShutdown(ExeSocket *socket, uint32_t notify) {
    ExeIoGetServices().sockets.shutdown(socket, notify);
}

void ExeSocketClose(ExeSocket *socket) {
    ExeIoGetServices().sockets.close(socket);
}

// Delay 0 turns TCP_NODELAY on, so small writes are not held back for merging.
void ExeSocketSetDelay(ExeSocket *socket, uint32_t delay) {
    ExeIoGetServices().sockets.setDelay(socket, delay);
}
