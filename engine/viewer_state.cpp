/*
 * Gives the shared state record its one definition; the header only declares it.
 */
#include "viewer_state.h"

ViewerState viewerState;
