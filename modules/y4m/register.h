/*
 * Declares the calls that register the y4m import and export modules.
 */
#pragma once

void register_y4m_import();
void register_y4m_export();
