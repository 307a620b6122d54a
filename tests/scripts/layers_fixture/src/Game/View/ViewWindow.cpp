#include "Game/Chat/ChatWindow.h"
