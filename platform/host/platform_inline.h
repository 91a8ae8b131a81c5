// The host stand-in has no inline operations: host_platform.cpp defines them all.
#pragma once
