// The screen gallery in Arabic (screens-gallery.mjs).
import { gallery } from './screens-gallery.mjs';

gallery('ar');
