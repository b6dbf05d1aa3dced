/*
 * Declares register_reil, which adds the reil filter to the filter registry.
 */
#pragma once

void register_reil();
