/*
 * Declares the single entry point register_dodavorad, which takes no arguments and returns
 * nothing.
 */
#pragma once

void register_dodavorad();
