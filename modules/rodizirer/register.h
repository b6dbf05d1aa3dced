/*
 * Declares the entry that registers the rodizirer filter under its name.
 */
#pragma once

void register_rodizirer();
