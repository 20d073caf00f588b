/*
 * Keeps marked classes and functions exported even under -fvisibility=hidden.
 */
#pragma once
#define DP_API __attribute__((visibility("default")))
