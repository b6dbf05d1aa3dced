/*
 * Declares the entry that registers the timecode filter by name.
 */
#pragma once

void register_timecode();
