// The screen gallery in English (screens-gallery.mjs).
import { gallery } from './screens-gallery.mjs';

gallery('en');
