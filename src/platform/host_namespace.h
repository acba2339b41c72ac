#pragma once
// The unit tests build a host's file calls a second time into a namespace of
// their own and put a fake in front of them that fails chosen calls and
// passes the rest on (tests/support/host_faults.cpp); the program's own build
// puts them where the boundary declares them.
#ifndef VELMIR_HOST_NAMESPACE
#define VELMIR_HOST_NAMESPACE platform
#endif
